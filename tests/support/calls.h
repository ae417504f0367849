// A log of the calls stand-ins receive, as "Name" or "Name(arg)", for tests
// that check what ran and in which order.
#pragma once
#include <string>
#include <vector>

namespace qbxtest {

std::vector<std::string>& calls();
void record(const std::string& call);
int countOf(const std::string& call);
bool called(const std::string& call);
// Index of the first matching call, -1 when absent.
int indexOf(const std::string& call);

}  // namespace qbxtest
