#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <system_error>

#include "platform/CFileDescriptor.h"

// The subfolders a mover enters in the source and makes in the destination. Each is opened by
// its bare name in the folder above, open already, and never through a link: a link planted
// where a folder is expected is refused, never followed out of the two folders.

// How deep the source's subfolders are entered: a subfolder of the source is at depth 1.
constexpr int kMaxFolderDepth = 32;

class CSettings;

// Whether a walk of the source enters its entry name, of the kind type as the listing tells it
// (DT_UNKNOWN: it could not be looked at): a folder, neither "." nor "..", that Exclude does not
// name.
bool IsFolderToEnter(const CSettings& settings, const std::string& name, unsigned char type);

// Opens the subfolder name of the folder open at parentFd to be listed; closed with the reason
// in error when it cannot be: ENOTDIR for a link or anything but a folder.
CFileDescriptor OpenSubfolderToList(int parentFd, const std::string& name, std::error_code& error);

// Opens the folder at relative ("2024/03/a/b/"; empty: rootFd's own) under the folder open at
// rootFd to be listed, level by level as OpenSubfolderToList does, making nothing.
CFileDescriptor OpenFolderPathToList(int rootFd, const std::string& relative,
                                     std::error_code& error);

// Opens the folder name in the destination folder open at parentFd, made first when missing,
// as a folder to write in. like is the state of the folder it mirrors: a folder made gets its
// mode and, for root, its owner and group. A link or anything but a folder under that name is
// refused (ELOOP for a link, ENOTDIR), and a folder made is made durable in its parent. Closed
// with the reason in error when it cannot be had.
CFileDescriptor OpenDestinationSubfolder(int parentFd, const std::string& name,
                                         const struct stat& like, std::error_code& error);

// The folder under the destination that DestinationSubfolder's pattern names for a file
// modified at modified, in local time; empty for an empty pattern.
std::string DateFolderOf(const std::string& pattern, std::time_t modified);

// The folder under the destination that a file of the source's subfolder relative ("a/b/";
// empty: the source itself) arrives in, under its date folder ("2026/03"; empty: none):
// "2026/03/a/b", or empty for the destination itself.
std::string ArrivalFolderOf(const std::string& dateFolder, const std::string& relative);

// Opens the relative folder ("2026/03") under the destination folder open at rootFd, level by
// level as OpenDestinationSubfolder does; a date folder has no source folder to mirror, and
// mirrors the folder it is made in, so that the destination's owner keeps the use of it.
// relative is not empty and has neither an empty part nor "." or "..".
CFileDescriptor OpenDestinationPath(int rootFd, const std::string& relative,
                                    std::error_code& error);
