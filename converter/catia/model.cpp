// The CATIA model held in memory: its state, element lookup, reading a model (the ring
// splicing that makes one walk visit every set) and the element walks.
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/container.h"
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
    m->pens_valid = 0;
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

// Steps 3 to 7 of reading: marker ring, holder splice, set rings joined, drafting ring.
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
    m->header_offset = info->section_offset[0];
    m->header_length = info->section_length[0];
    m->body_base = info->section_offset[1];
    m->body_length = info->section_length[1];
    m->directory_offset = info->section_offset[2];
    m->directory_length = info->section_length[2];
    // The pens belong to the model read: a second model of the file has its own.
    m->pens_valid = 0;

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

// One step of a walk: the next element, passing over auxiliary ones (type above 110) when
// asked. Returns 0, or the broken-ring error when a number leads nowhere.
int step(int from, bool pass_auxiliary, int stop, int *to, int *steps) {
    CatiaModel *m = m_();
    int cur = from;
    for (;;) {
        DirectoryEntry *e = entry_of(cur);
        if (!e || ++*steps > m->entry_count) return CATIA_BROKEN_RING;
        cur = e->next;
        if (cur == stop) break;
        DirectoryEntry *n = entry_of(cur);
        if (!n) return CATIA_BROKEN_RING;
        if (!pass_auxiliary || n->type <= 110) break;
    }
    *to = cur;
    return 0;
}

template <class Accept>
int walk(int start, int from, int stop, bool pass_auxiliary, Accept accept, int *found, int *end, int *steps) {
    *found = 0;
    *end = 0;
    if (!m_()->read) return CATIA_BROKEN_RING;
    int cur = from ? from : start;
    for (;;) {
        int err = step(cur, pass_auxiliary, stop, &cur, steps);
        if (err) return err;
        if (cur == stop) {
            *end = 1;
            return 0;
        }
        if (accept(entry_of(cur))) {
            *found = cur;
            return 0;
        }
    }
}

int of_type(int type, int from, int *found, int *end, int *steps) {
    int start = m_()->walk_start;
    return walk(start, from, start, true,
                [type](const DirectoryEntry *e) { return e->show != 0 && e->type == type; }, found, end, steps);
}

int active(int ring_start, int from, int *found, int *end, int *steps) {
    int start = ring_start ? ring_start : m_()->walk_start;
    return walk(start, from, start, true,
                [](const DirectoryEntry *e) { return e->show != 0 && e->type != 0 && e->type != 36; },
                found, end, steps);
}

int view_after(int from, int *found, int *end, int *steps) {
    CatiaModel *m = m_();
    *found = 0;
    *end = 0;
    if (!m->read || m->view_start < 0) return CATIA_NO_DRAFTING;
    if (from == 0) {
        // a drafting marker whose next names no element (0 among them) heads no ring: a 0
        // handed back as a view would restart a walk forever
        if (!entry_of(m->view_start)) return CATIA_BROKEN_RING;
        *found = m->view_start;
        return 0;
    }
    int cur = from;
    for (;;) {
        DirectoryEntry *e = entry_of(cur);
        if (!e || ++*steps > m->entry_count) return CATIA_BROKEN_RING;
        cur = e->next;
        DirectoryEntry *n = entry_of(cur);
        if (!n) return CATIA_BROKEN_RING;
        if (n->type == 30) break;
    }
    if (cur == m->view_start)
        *end = 1;
    else
        *found = cur;
    return 0;
}

}  // namespace

int next_of_type(int type, int from, int *found, int *end) {
    int steps = 0;
    return of_type(type, from, found, end, &steps);
}

int next_active(int ring_start, int from, int *found, int *end) {
    int steps = 0;
    return active(ring_start, from, found, end, &steps);
}

int next_view(int from, int *found, int *end) {
    int steps = 0;
    return view_after(from, found, end, &steps);
}

void walk_of_type(CatiaWalk *w, int type) { *w = CatiaWalk{CATIA_WALK_TYPE, type, 0, 0, 0}; }
void walk_active(CatiaWalk *w, int ring_start) { *w = CatiaWalk{CATIA_WALK_ACTIVE, 0, ring_start, 0, 0}; }
void walk_views(CatiaWalk *w) { *w = CatiaWalk{CATIA_WALK_VIEWS, 0, 0, 0, 0}; }

int walk_next(CatiaWalk *w, int *found, int *end) {
    int err;
    switch (w->what) {
    case CATIA_WALK_TYPE: err = of_type(w->type, w->from, found, end, &w->steps); break;
    case CATIA_WALK_ACTIVE: err = active(w->ring_start, w->from, found, end, &w->steps); break;
    default:
        err = view_after(w->from, found, end, &w->steps);
        break;
    }
    if (!err && !*end) w->from = *found;
    return err;
}

int next_layer_filter(int from, int *found, int *end) {
    int root = m_()->root;
    int steps = 0;
    return walk(root, from, root, false, [](const DirectoryEntry *e) { return e->type == 251; }, found, end, &steps);
}
