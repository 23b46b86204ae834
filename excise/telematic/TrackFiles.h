#pragma once
#include <QString>
#include <string>

// Where the telematic files live and how they are written. Every file is written whole under a
// temporary name beside its final one and renamed over it only once all its bytes are on disk,
// so a failed or stopped write never leaves a half file under a name the signing program or
// the agency would take, and an earlier file of that name stays as it was.
namespace excise {

// The register and correction files' folder, and the IE818 files' one.
inline const QString kTrackFolder = QStringLiteral("TRACK");
inline const QString kTrack818Folder = QStringLiteral("TRACK818");

// The sub-folder of parent named name, in whatever case it exists there (folders copied from a
// Windows workstation may spell it otherwise); parent/name when there is none.
QString findFolder(const QString& parent, const QString& name);

// The folder name under the program folder (PRG_DIR, the current folder when that is not set),
// with a trailing separator. A folder copied from another system may spell the name in other
// cases: the existing folder is used then.
QString trackFolder(const QString& name);
// The same, created when missing; empty when it cannot be created.
QString makeTrackFolder(const QString& name);

// The text with every TAB, CR and LF written as a blank: inside a field they would split the
// record where the agency reads the next field or record.
QString singleLine(QString text);

// Writes bytes as the whole file at path, replacing an earlier file only when every byte was
// written. Empty on success, otherwise the reason (Italian, naming the file); the earlier file
// and the folder are then as they were.
QString writeTrackFile(const QString& path, const std::string& bytes);

}  // namespace excise
