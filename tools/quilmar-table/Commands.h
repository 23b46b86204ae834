#pragma once
#include <ostream>
#include <string>

// The commands of quilmar-table. Each writes UTF-8 text to `out` and returns the exit
// status: 0 done, 1 the index disagrees with the rows (verify), 2 the table could not be
// read (the message goes to `err`), 3 nothing wrong was found but some rows could not be
// checked because another program kept them locked while writing them (verify).
namespace tabletool {

int info(const std::string& path, std::ostream& out);
// tag 0: physical order.
int dump(const std::string& path, int tag, std::ostream& out);
int verify(const std::string& path, std::ostream& out);
int reindex(const std::string& path, std::ostream& out);

}  // namespace tabletool
