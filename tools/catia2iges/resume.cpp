// --resume: a re-submitted task converts only what its earlier run did not. A model is
// taken as done when the earlier report says it was converted and its output is still
// there, not older than its input; everything else is converted again.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <map>
#include <tuple>

#include "cluster.h"

namespace host {

namespace {

bool modified_time(const std::string &path, struct timespec *t) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *t = st.st_mtim;
    return true;
}

bool not_older(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

}  // namespace

void take_earlier_results(const std::string &report, std::vector<Job> *jobs, EarlierResults *earlier,
                          const std::string &preview_format) {
    struct stat st;
    if (report.empty() || stat(report.c_str(), &st) != 0) return;  // a first run
    Report r;
    std::string error;
    if (!read_report(report, &r, &error)) {
        std::fprintf(stderr, "catia2iges: %s; every model is converted again\n", error.c_str());
        return;
    }
    std::map<std::tuple<std::string, int, std::string>, const ReportEntry *> converted;
    for (const ReportEntry &e : r.models)
        if (e.ok) converted[{e.input, e.model, e.output}] = &e;

    std::vector<Job> remaining;
    for (size_t i = 0; i < jobs->size(); ++i) {
        Job &j = (*jobs)[i];
        auto it = converted.find({j.input, j.model, j.output});
        struct timespec out_time{}, in_time{};
        bool done = j.error.empty() && it != converted.end() && modified_time(j.output, &out_time) &&
                    modified_time(j.input_abs, &in_time) && not_older(out_time, in_time);
        // The picture asked for: drawn from this output, else the model is converted again.
        const std::string picture = preview_format.empty() ? std::string() : strip_extension(j.output) + "." + preview_format;
        struct timespec picture_time{};
        if (done && !picture.empty())
            done = modified_time(picture, &picture_time) && not_older(picture_time, out_time);
        if (!done) {
            remaining.push_back(std::move(j));
            continue;
        }
        j.run = true;
        j.result = 0;
        j.message = result_message(0);
        long processed = it->second->processed;
        j.processed = processed <= INT_MAX ? static_cast<int>(processed) : -1;
        j.seconds = it->second->seconds;
        j.entities = it->second->entities;
        if (!picture.empty()) {
            j.preview = picture;
            if (it->second->preview == picture) j.preview_undrawn = it->second->not_drawn;
        }
        earlier->jobs.emplace_back(i, std::move(j));
    }
    *jobs = std::move(remaining);
    if (!earlier->jobs.empty())
        std::printf("%zu model%s converted by an earlier run (%s), not converted again\n",
                    earlier->jobs.size(), earlier->jobs.size() == 1 ? "" : "s", report.c_str());
}

void put_back_earlier_results(std::vector<Job> *jobs, EarlierResults *earlier) {
    if (earlier->jobs.empty()) return;
    std::vector<Job> all;
    all.reserve(jobs->size() + earlier->jobs.size());
    size_t next = 0;
    for (auto &[position, job] : earlier->jobs) {
        while (all.size() < position && next < jobs->size()) all.push_back(std::move((*jobs)[next++]));
        all.push_back(std::move(job));
    }
    while (next < jobs->size()) all.push_back(std::move((*jobs)[next++]));
    *jobs = std::move(all);
    earlier->jobs.clear();
}

}  // namespace host
