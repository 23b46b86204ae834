// quilmar-table: a look into a data folder's tables without the program.
//   quilmar-table info T.DBF             file type, fields, rows, tags
//   quilmar-table dump T.DBF [--tag N]   one line per row, deleted ones marked with *
//   quilmar-table verify T.DBF           the header, the row count, every row's deletion mark,
//                                        every tag and every memo pointer against the rows
//                                        (exit 1 on a fault, 2 when the file cannot be opened,
//                                        3 when rows another program kept locked while writing
//                                        them could not be checked)
//   quilmar-table reindex T.DBF          rebuilds every tag from the stored expressions
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "Commands.h"
#include "data/KeyFunctions.h"

namespace {

int usage() {
    std::fputs(
        "Uso: quilmar-table info ARCHIVIO.DBF\n"
        "     quilmar-table dump ARCHIVIO.DBF [--tag N]\n"
        "     quilmar-table verify ARCHIVIO.DBF\n"
        "     quilmar-table reindex ARCHIVIO.DBF\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    // The program's own key functions (ORDMOV of MOVIME): without them a tag that calls one
    // could be neither checked nor rebuilt.
    data::registerKeyFunctions();
    const std::string command = argv[1], path = argv[2];
    std::ios::sync_with_stdio(false);
    if (command == "info" && argc == 3) return tabletool::info(path, std::cout);
    if (command == "verify" && argc == 3) return tabletool::verify(path, std::cout);
    if (command == "reindex" && argc == 3) return tabletool::reindex(path, std::cout);
    if (command == "dump") {
        int tag = 0;
        if (argc == 5 && std::strcmp(argv[3], "--tag") == 0) {
            char* end = nullptr;
            long n = std::strtol(argv[4], &end, 10);
            if (!end || *end || n < 0 || n > 9999) return usage();
            tag = static_cast<int>(n);
        } else if (argc != 3) {
            return usage();
        }
        return tabletool::dump(path, tag, std::cout);
    }
    return usage();
}
