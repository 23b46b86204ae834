#pragma once
#include <QString>
#include <optional>
#include <string>

// Where the text DAS goes. A printer port name (LPT1 to LPT9, COM1 to COM9, PRN) names a
// raw print queue of that name on this machine: the bytes go to it unchanged, as one job,
// through the print system's `lp`. Any other name is a file of that name in the program
// folder, replaced at every print.
namespace sales {

struct DasPort {
    enum class Kind { Queue, File };
    Kind kind = Kind::File;
    QString name;  // the queue, or the file's path
};

// The port a setting names; nullopt, after a message, for a blank name or one with anything
// but letters and digits.
std::optional<DasPort> dasPort(const QString& setting);

// Sends the bytes. A queue whose `lp` cannot start or ends in error, and a file that cannot
// be opened, go to the error handler, which may retry; a failure while writing is told. True
// when the bytes were handed over whole.
bool sendToDasPort(const DasPort& port, const std::string& bytes);

}  // namespace sales
