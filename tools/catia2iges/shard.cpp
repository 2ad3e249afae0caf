// The inputs of one task of a batch spread over many: the command line's files, a list file
// for lists too long for a command line, and the task's deterministic share of them.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cluster.h"

namespace host {

bool parse_shard(const std::string &text, int *k, int *n, std::string *error) {
    size_t slash = text.find('/');
    int a = 0, b = 0;
    if (slash == std::string::npos || !parse_count(text.substr(0, slash), &a) ||
        !parse_count(text.substr(slash + 1), &b) || a > b) {
        *error = "--shard needs K/N with 1 <= K <= N (the K-th of N shares), not '" + text + "'";
        return false;
    }
    *k = a;
    *n = b;
    return true;
}

bool read_input_list(const std::string &file, std::vector<std::string> *paths, std::string *error) {
    std::ifstream f;
    std::istream *in = &std::cin;
    if (file != "-") {
        f.open(file, std::ios::binary);
        if (!f) {
            *error = "cannot read the input list " + file + ": " + std::strerror(errno);
            return false;
        }
        in = &f;
    }
    std::string line;
    while (std::getline(*in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths->push_back(line);
    }
    if (in->bad()) {
        *error = "cannot read the input list " + file;
        return false;
    }
    return true;
}

namespace {

// The items whose path ranks K-1 modulo N among the distinct paths: a share that depends on
// the set of paths only, not on their order.
template <typename T, typename PathOf>
std::vector<T> share_of(const std::vector<T> &items, PathOf path_of, int k, int n) {
    std::vector<std::string> distinct;
    distinct.reserve(items.size());
    for (const T &item : items) distinct.push_back(path_of(item));
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<T> share;
    for (const T &item : items) {
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), path_of(item));
        if (static_cast<size_t>(at - distinct.begin()) % static_cast<size_t>(n) == static_cast<size_t>(k - 1))
            share.push_back(item);
    }
    return share;
}

}  // namespace

std::vector<std::string> shard_of(const std::vector<std::string> &inputs, int k, int n) {
    return share_of(inputs, [](const std::string &p) -> const std::string & { return p; }, k, n);
}

bool form_inputs(Options *o, std::string *error) {
    if (!o->inputs_from.empty() && !read_input_list(o->inputs_from, &o->inputs, error)) return false;
    // An empty share is a task with nothing to do; an empty list is a mistake.
    if (o->inputs.empty()) {
        *error = "no input file (the list " + o->inputs_from + " holds no path)";
        return false;
    }
    return true;
}

std::vector<InputFile> shard_inputs(const std::vector<InputFile> &inputs, int k, int n) {
    return share_of(inputs, [](const InputFile &in) -> const std::string & { return in.path; }, k, n);
}

}  // namespace host
