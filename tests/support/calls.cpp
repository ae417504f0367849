/*
 * Keeps one log for the whole process: record appends to it, the lookups compare whole strings,
 * and entries stay until a caller clears the vector through calls().
 */
#include "support/calls.h"

#include <algorithm>

namespace qbxtest {

std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

void record(const std::string& call) { calls().push_back(call); }
int countOf(const std::string& call) { return int(std::count(calls().begin(), calls().end(), call)); }
bool called(const std::string& call) { return countOf(call) > 0; }

int indexOf(const std::string& call) {
    auto it = std::find(calls().begin(), calls().end(), call);
    return it == calls().end() ? -1 : int(it - calls().begin());
}

}  // namespace qbxtest
