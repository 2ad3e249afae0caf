// The CATIA model held in memory: its state, element lookup, reading a model (the ring
// splicing that makes one walk visit every set) and the element walks.
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/container.h"
#include "catia/element_types.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

CatiaModel g_model;

CatiaModel *m_() { return &g_model; }

// Link word i of an entry (0 when the record has no such word).
int link_word(const DirectoryEntry *e, int i) {
    if (4 * (i + 1) > e->link_bytes) return 0;
    return read_word24(e->links + 4 * i);
}

DirectoryEntry *entry_of(int number) {
    DirectoryEntry *e = nullptr;
    return find_entry(number, &e) == 0 ? e : nullptr;
}

}  // namespace

CatiaModel *catia_model() { return &g_model; }

int catia_read_at(long offset, void *buffer, long n) {
    CatiaModel *m = m_();
    if (!m->file || offset < 0 || n < 0 || offset > m->file_size || n > m->file_size - offset) return 0;
    if (n == 0) return 1;
    if (std::fseek(m->file, offset, SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, static_cast<std::size_t>(n), m->file) == static_cast<std::size_t>(n);
}

int find_entry(int number, DirectoryEntry **entry) {
    CatiaModel *m = m_();
    *entry = nullptr;
    if (number < 0 || number >= m->map_size) return CATIA_BEYOND_MAP;
    int index = -1;
    if (m->map) {
        index = m->map[number];
    } else if (m->sorted) {
        // last slot of that number (the later record wins)
        int lo = 0, hi = m->entry_count;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            if (m->sorted[mid].number <= number) lo = mid + 1; else hi = mid;
        }
        if (lo > 0 && m->sorted[lo - 1].number == number) index = m->sorted[lo - 1].index;
    }
    if (index < 0) return CATIA_NO_ELEMENT;
    *entry = &m->entries[index];
    return 0;
}

void catia_release_directory() {
    CatiaModel *m = m_();
    for (RingPath &r : m->rings) {
        pool_free(r.sequence);
        pool_free(r.mark);
        pool_free(r.position);
        r = RingPath{};
    }
    m->ring_clock = 0;
    m->missing_start_reported = 0;
    for (int &s : m->settings_element) s = 0;
    m->pens_valid = 0;
    m->arrow_sizes_missing_reported = 0;
    pool_free(m->entries);
    pool_free(m->link_store);
    pool_free(m->map);
    pool_free(m->sorted);
    cur_release();
    catia_release_bodies();
    m->entries = nullptr;
    m->link_store = nullptr;
    m->map = nullptr;
    m->sorted = nullptr;
    m->entry_count = 0;
    m->map_size = 0;
    m->read = 0;
    m->root = m->marker_start = m->walk_start = 0;
    m->view_start = -1;
    m->link_cursor = 0;
}

void catia_forget() {
    CatiaModel *m = m_();
    catia_release_directory();
    if (m->file) std::fclose(m->file);
    m->file = nullptr;
    m->file_size = 0;
    pool_free(m->models);
    m->models = nullptr;
    m->model_count = m->model_capacity = 0;
    m->body_reads = 0;
}

void catia_release() { catia_forget(); }

void catia_drop() {
    CatiaModel *m = m_();
    if (m->file) std::fclose(m->file);
    int number = m->model_number;
    std::memset(m, 0, sizeof *m);
    catia_release_bodies();
    m->view_start = -1;
    m->model_number = number;
    cur_drop();
}

void catia_set_model_number(int number) { m_()->model_number = number; }
int catia_model_number() { return m_()->model_number; }
int catia_root() { return m_()->root; }
int catia_walk_start() { return m_()->walk_start; }
int catia_view_start() { return m_()->view_start; }
int catia_entry_count() { return m_()->entry_count; }
int catia_body_reads() { return m_()->body_reads; }

int catia_entry_number(int index) {
    CatiaModel *m = m_();
    return index >= 0 && index < m->entry_count ? m->entries[index].number : 0;
}

namespace {

// Joins the model's rings into the walk the inventory follows: the marker ring is walked to
// its last set marker M, the holder is taken out of its ring and the rest of that ring put
// before M, the set rings are chained after M's ring, and the drafting ring is joined.
int link_rings(int holder, int s33, int s161) {
    CatiaModel *m = m_();
    const int bound = m->entry_count;

    // The marker ring, through link word 1 of each marker; M is its last subtype-128 marker.
    DirectoryEntry *start = entry_of(m->marker_start);
    if (m->marker_start == 0 || !start) return CATIA_NO_MARKERS;
    int markers = 0, last_set = 0;
    int steps = 0;
    for (int cur = m->marker_start;;) {
        DirectoryEntry *e = entry_of(cur);
        if (!e) return CATIA_BROKEN_RING;
        if (e->subtype == 0 || e->subtype == 128) ++markers;
        if (e->subtype == 128) last_set = cur;
        cur = link_word(e, 1);
        if (cur == m->marker_start) break;
        if (++steps > bound) return CATIA_BROKEN_RING;
    }
    if (!last_set) return CATIA_NO_MARKERS;
    m->walk_start = last_set;

    // Take the holder out of its ring and put the rest of that ring before M.
    DirectoryEntry *h = entry_of(holder), *mk = entry_of(last_set);
    DirectoryEntry *u = h ? entry_of(h->prev) : nullptr;
    DirectoryEntry *v = h ? entry_of(h->next) : nullptr;
    DirectoryEntry *w = entry_of(mk->prev);
    if (!u || !v || !w) return CATIA_BROKEN_RING;
    int v_number = h->next, w_number = mk->prev, u_number = h->prev;
    u->next = last_set;
    mk->prev = u_number;
    v->prev = w_number;
    w->next = v_number;

    // Chain the set rings after M's ring, in marker-ring order, back to M.
    if (markers > 0) {
        DirectoryEntry *t = entry_of(mk->prev);
        if (!t) return CATIA_BROKEN_RING;
        steps = 0;
        for (int x = link_word(mk, 1); x != last_set; ) {
            DirectoryEntry *xe = entry_of(x);
            if (!xe || ++steps > bound) return CATIA_BROKEN_RING;
            if (xe->subtype == 0 || xe->subtype == 128) {
                t->next = x;
                t = entry_of(xe->prev);
                if (!t) return CATIA_BROKEN_RING;
            }
            x = link_word(xe, 1);
        }
        t->next = last_set;
    }

    // The drafting ring: the (0, 161) ring joins the (0, 33) ring before its marker.
    m->view_start = -1;
    DirectoryEntry *a = s33 ? entry_of(s33) : nullptr;
    DirectoryEntry *b = s161 ? entry_of(s161) : nullptr;
    if (a && b) {
        DirectoryEntry *p = entry_of(a->prev), *q = entry_of(b->prev), *r = entry_of(b->next);
        if (!p || !q || !r) return CATIA_BROKEN_RING;
        int p_number = a->prev, q_number = b->prev, r_number = b->next;
        a->prev = q_number;
        q->next = s33;
        p->next = r_number;
        r->prev = p_number;
        m->view_start = a->next;
    } else if (b) {
        m->view_start = b->next;
    } else if (a) {
        m->view_start = a->next;
    }
    return 0;
}

// The ring slots' arrays, one entry each per directory entry, taken when the model is read
// so that walks never allocate.
int allocate_rings() {
    CatiaModel *m = m_();
    const std::size_t n = static_cast<std::size_t>(m->entry_count > 0 ? m->entry_count : 1);
    for (RingPath &r : m->rings) {
        r = RingPath{};
        r.sequence = static_cast<int *>(pool_alloc(sizeof(int) * n));
        r.mark = static_cast<int *>(pool_alloc(sizeof(int) * n));
        r.position = static_cast<int *>(pool_alloc(sizeof(int) * n));
        if (!r.sequence || !r.mark || !r.position) return CATIA_BODY_MEMORY;
        std::memset(r.mark, 0, sizeof(int) * n);
        r.capacity = static_cast<int>(n);
    }
    return 0;
}

}  // namespace

int read_catia_model(int model_number, int *view_start) {
    CatiaModel *m = m_();
    if (view_start) *view_start = -1;
    const CatiaModelInfo *info = nullptr;
    for (int i = 0; i < m->model_count; ++i)
        if (m->models[i].number == model_number) info = &m->models[i];
    if (!info) return CATIA_NO_SUCH_MODEL;
    if (info->kind == CATIA_KIND_UNKNOWN) return CATIA_BAD_KIND;
    if (info->section_length[1] <= 0) return CATIA_NO_SECTION2;
    if (info->section_length[2] <= 0) return CATIA_NO_SECTION3;

    catia_release_directory();
    m->kind = info->kind;
    m->read_number = model_number;
    m->header_offset = info->section_offset[0];
    m->header_length = info->section_length[0];
    m->body_base = info->section_offset[1];
    m->body_length = info->section_length[1];
    m->directory_offset = info->section_offset[2];
    m->directory_length = info->section_length[2];
    int err = read_directory();
    if (err) return err;
    catia_load_bodies();

    int holder = 0, s33 = 0, s161 = 0;
    for (int i = 0; i < m->entry_count; ++i) {
        const DirectoryEntry &e = m->entries[i];
        if (e.type != 0) continue;
        if (e.subtype == 32) m->root = e.number;
        if (e.subtype == 35 && e.link_bytes > 0) {
            holder = e.number;
            m->marker_start = link_word(&e, 1);
        }
        if (e.subtype == 33 && !s33) s33 = e.number;
        if (e.subtype == 161 && !s161) s161 = e.number;
    }
    err = link_rings(holder, s33, s161);
    if (!err) err = allocate_rings();
    if (err) {
        catia_release_directory();
        return err;
    }
    m->read = 1;
    if (view_start) *view_start = m->view_start;
    return 0;
}

// ---- walks ----

namespace {

// Follows next numbers from `start` into the slot: every entry met once, up to the start
// again or the break. 0, or -6003 when the slot has no arrays (the read could not take them).
int trace_ring(RingPath *r, int start) {
    CatiaModel *m = m_();
    if (!r->mark) return CATIA_BODY_MEMORY;
    ++r->stamp;
    r->start = 0;
    r->length = 0;
    r->closed = 0;
    r->last = 0;
    r->to = start;
    DirectoryEntry *e = entry_of(start);
    for (int cur = start; e;) {
        const int index = static_cast<int>(e - m->entries);
        if (r->length == r->capacity) break;  // cannot happen: each entry is met once
        r->mark[index] = r->stamp;
        r->position[index] = r->length;
        r->sequence[r->length++] = index;
        const int next = e->next;
        if (next == start) {
            r->closed = 1;
            break;
        }
        DirectoryEntry *n_entry = entry_of(next);
        if (!n_entry || r->mark[n_entry - m->entries] == r->stamp) {
            r->last = cur;
            r->to = next;
            break;
        }
        cur = next;
        e = n_entry;
    }
    r->start = start;
    return 0;
}

// The ring that starts at `start`, traced on first use (into the slot used least recently).
// Null when it cannot be traced.
RingPath *ring_of(int start) {
    CatiaModel *m = m_();
    RingPath *slot = nullptr;
    for (RingPath &r : m->rings)
        if (r.start == start && start != 0) slot = &r;
    if (!slot) {
        slot = &m->rings[0];
        for (RingPath &r : m->rings)
            if (r.used < slot->used) slot = &r;
        if (trace_ring(slot, start) != 0) {
            slot->start = 0;
            return nullptr;
        }
    }
    slot->used = ++m->ring_clock;
    return slot;
}

// The ring's name in the error log (French, as its other lines) and in the run's warnings.
struct RingName {
    const char *log;
    const char *text;
};
RingName ring_name(int start) {
    CatiaModel *m = m_();
    if (start == m->view_start) return RingName{"anneau des vues", "view ring"};
    if (start == m->walk_start) return RingName{"anneau des elements", "element ring"};
    if (start == m->root) return RingName{"anneau auxiliaire", "auxiliary ring"};
    return RingName{"anneau d'ensemble", "set ring"};
}

// A broken ring is said once per model read: a line in the error log naming the model, the
// ring and the element where it breaks, a warning of the run, and the element's record.
void report_break(const RingPath *r) {
    CatiaModel *m = m_();
    DirectoryEntry *head = entry_of(r->start);
    DirectoryEntry *at = entry_of(r->last);
    if (head) {
        if (head->ring_reported) return;
        head->ring_reported = 1;
    } else {
        if (m->missing_start_reported == r->start + 1) return;
        m->missing_start_reported = r->start + 1;
    }
    const char *model = "";
    for (int i = 0; i < m->model_count; ++i)
        if (m->models[i].number == m->read_number) model = m->models[i].name;
    const RingName ring = ring_name(r->start);
    const bool repeat = entry_of(r->to) != nullptr;
    st_fprintf(error_log(), "\n> Anneau rompu : modele %s (%d), %s depuis l'entite #%d, rompu a l'entite #%d (suivante #%d %s)",
               model, m->read_number, ring.log, r->start, r->last, r->to, repeat ? "deja vue" : "absente");
    char text[200];
    st_sprintf(text, "model %s (%d): the %s from element #%d breaks at element #%d (next #%d %s)", model,
               m->read_number, ring.text, r->start, r->last, r->to, repeat ? "already met" : "missing");
    run_warning(WARNING_RING_BROKEN, text);
    if (at) element_dropped(r->last, at->type, REASON_RING_BROKEN);
}

// The next entry after position *at of the ring of `start` that accept() takes (auxiliary
// elements, type above 110, passed over when asked). At the end of a closed ring *end = 1;
// at a break -2001, said once.
template <class Accept>
int ring_next(int start, int *at, bool pass_auxiliary, Accept accept, int *found, int *end) {
    CatiaModel *m = m_();
    *found = 0;
    *end = 0;
    if (!m->read) return CATIA_BROKEN_RING;
    RingPath *r = ring_of(start);
    if (!r) return CATIA_BODY_MEMORY;
    for (int i = *at + 1; i < r->length; ++i) {
        const DirectoryEntry *e = &m->entries[r->sequence[i]];
        if (pass_auxiliary && e->type > 110) continue;
        if (accept(e)) {
            *at = i;
            *found = e->number;
            return 0;
        }
    }
    *at = r->length;
    if (r->closed) {
        *end = 1;
        return 0;
    }
    report_break(r);
    return CATIA_BROKEN_RING;
}

// Position of `from` on the ring of `start` (0: the start itself); -1 when it is not on it.
int position_on(int start, int from) {
    if (from == 0 || from == start) return 0;
    CatiaModel *m = m_();
    RingPath *r = ring_of(start);
    DirectoryEntry *e = entry_of(from);
    if (!r || !e || !r->mark) return -1;
    const int index = static_cast<int>(e - m->entries);
    return r->mark[index] == r->stamp ? r->position[index] : -1;
}

bool of_type_accept(const DirectoryEntry *e, int type) { return e->show != 0 && e->type == type; }
bool active_accept(const DirectoryEntry *e) { return e->show != 0 && e->type != element_type::marker && e->type != 36; }
bool view_accept(const DirectoryEntry *e) { return e->type == element_type::view; }
bool filter_accept(const DirectoryEntry *e) { return e->type == element_type::layer_filter; }

int ring_start_of(int ring_start) { return ring_start ? ring_start : m_()->walk_start; }

// A single-call walk from `from`, which must be on the ring (else -2001).
template <class Accept>
int walk_from(int start, int from, bool pass_auxiliary, Accept accept, int *found, int *end) {
    *found = 0;
    *end = 0;
    if (!m_()->read) return CATIA_BROKEN_RING;
    int at = position_on(start, from);
    if (at < 0) return CATIA_BROKEN_RING;
    return ring_next(start, &at, pass_auxiliary, accept, found, end);
}

// next_view: from 0 the view-ring start itself; then the next view, ending at the start
// whatever its type.
int view_next(int *at, int *found, int *end) {
    CatiaModel *m = m_();
    *found = 0;
    *end = 0;
    if (!m->read || m->view_start < 0) return CATIA_NO_DRAFTING;
    if (*at < 0) {
        // a drafting marker whose next names no element (0 among them) heads no ring
        RingPath *r = ring_of(m->view_start);
        if (!r) return CATIA_BODY_MEMORY;
        if (r->length == 0) {
            report_break(r);
            return CATIA_BROKEN_RING;
        }
        *at = 0;
        *found = m->view_start;
        return 0;
    }
    return ring_next(m->view_start, at, false, view_accept, found, end);
}

}  // namespace

int next_of_type(int type, int from, int *found, int *end) {
    return walk_from(m_()->walk_start, from, true, [type](const DirectoryEntry *e) { return of_type_accept(e, type); },
                     found, end);
}

int next_active(int ring_start, int from, int *found, int *end) {
    return walk_from(ring_start_of(ring_start), from, true, active_accept, found, end);
}

int next_view(int from, int *found, int *end) {
    *found = 0;
    *end = 0;
    CatiaModel *m = m_();
    if (!m->read || m->view_start < 0) return CATIA_NO_DRAFTING;
    int at = -1;
    if (from != 0) {
        at = position_on(m->view_start, from);
        if (at < 0) return CATIA_BROKEN_RING;
    }
    return view_next(&at, found, end);
}

void walk_of_type(CatiaWalk *w, int type) { *w = CatiaWalk{CATIA_WALK_TYPE, type, 0, 0, 0}; }
void walk_active(CatiaWalk *w, int ring_start) { *w = CatiaWalk{CATIA_WALK_ACTIVE, 0, ring_start, 0, 0}; }
void walk_views(CatiaWalk *w) { *w = CatiaWalk{CATIA_WALK_VIEWS, 0, 0, -1, 0}; }

int walk_next(CatiaWalk *w, int *found, int *end) {
    *found = 0;
    *end = 0;
    if (w->done) return w->done < 0 ? w->done : (*end = 1, 0);
    int err;
    switch (w->what) {
    case CATIA_WALK_TYPE:
        err = ring_next(m_()->walk_start, &w->position, true,
                        [w](const DirectoryEntry *e) { return of_type_accept(e, w->type); }, found, end);
        break;
    case CATIA_WALK_ACTIVE:
        err = ring_next(ring_start_of(w->ring_start), &w->position, true, active_accept, found, end);
        break;
    default:
        err = view_next(&w->position, found, end);
        break;
    }
    // A walk that ended stays ended: no element comes twice.
    if (err) w->done = err;
    else if (*end) w->done = 1;
    return err;
}

int next_layer_filter(int from, int *found, int *end) {
    return walk_from(m_()->root, from, false, filter_accept, found, end);
}
