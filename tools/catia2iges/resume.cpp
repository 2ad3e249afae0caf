// --resume: a re-submitted task converts only what its earlier run did not. A model is
// taken as done when the earlier report says it was converted (or holds no drafting) and
// its outputs are still there, not older than its input; everything else is converted again.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <map>
#include <utility>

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

// The record's files are those of this job: in its output folder, each a regular file not
// older than the input. A model without drafting left none; its record is then as recent as
// the report that holds it.
bool still_done(const ReportEntry &e, const Job &j, const struct timespec &report_time) {
    struct timespec in_time, t;
    if (!status_done(e.status) || !modified_time(j.input_abs, &in_time)) return false;
    if (e.status == Status::NoDrafting) return e.outputs.empty() && not_older(report_time, in_time);
    if (e.outputs.empty()) return false;
    const std::string folder = directory_part(j.output);
    for (const std::string &o : e.outputs)
        if (directory_part(o) != folder || !modified_time(o, &t) || !not_older(t, in_time)) return false;
    return true;
}

// With a picture format: every output's picture is there, not older than the output.
bool pictures_there(const ReportEntry &e, const std::string &format) {
    if (format.empty()) return true;
    for (const std::string &o : e.outputs) {
        struct timespec out_time, picture_time;
        if (!modified_time(o, &out_time) || !modified_time(strip_extension(o) + "." + format, &picture_time) ||
            !not_older(picture_time, out_time))
            return false;
    }
    return true;
}

}  // namespace

void take_earlier_results(const std::string &report, std::vector<Job> *jobs, EarlierResults *earlier,
                          bool strict, const std::string &preview) {
    struct stat st;
    if (report.empty() || stat(report.c_str(), &st) != 0) return;  // a first run
    Report r;
    std::string error;
    if (!read_report(report, &r, &error)) {
        std::fprintf(stderr, "catia2iges: warning: %s; every model is converted again\n", terminal_text(error).c_str());
        return;
    }
    // The last record of a model counts (a report is written once per run; a merged one
    // holds each model once).
    std::map<std::pair<std::string, int>, const ReportEntry *> records;
    for (const ReportEntry &e : r.models) records[{e.input, e.model}] = &e;

    std::vector<Job> remaining;
    for (size_t i = 0; i < jobs->size(); ++i) {
        Job &j = (*jobs)[i];
        auto it = records.find({j.input, j.model});
        bool done = j.error.empty() && it != records.end() && still_done(*it->second, j, st.st_mtim) &&
                    !(strict && it->second->status == Status::Warnings) && pictures_there(*it->second, preview);
        if (!done) {
            remaining.push_back(std::move(j));
            continue;
        }
        const ReportEntry &e = *it->second;
        j.run = true;
        j.status = e.status;
        j.reason = e.reason;
        j.result = e.result;
        j.outputs = e.outputs;
        struct timespec log_time;
        j.log_written = !e.log.empty() && e.log == j.log && modified_time(j.log, &log_time);
        j.processed = e.processed >= 0 && e.processed <= INT_MAX ? static_cast<int>(e.processed) : -1;
        j.entities = e.entities;
        j.read = e.read;
        j.untranslated = e.not_translated;
        j.warnings = e.warnings;
        j.seconds = e.seconds;
        if (!preview.empty()) {
            // The pictures as they are now beside the outputs; what the earlier run said
            // they leave out when it drew the same ones.
            for (const std::string &o : e.outputs) j.pictures.push_back(strip_extension(o) + "." + preview);
            if (e.pictures == j.pictures) j.not_drawn = e.not_drawn;
        }
        earlier->jobs.emplace_back(i, std::move(j));
    }
    *jobs = std::move(remaining);
    if (!earlier->jobs.empty())
        std::printf("%zu model%s done by an earlier run (%s), not converted again\n", earlier->jobs.size(),
                    earlier->jobs.size() == 1 ? "" : "s", terminal_text(report).c_str());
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
