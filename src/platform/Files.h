#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/CFileDescriptor.h"

// Paths, names and folders. Every step on a file inside a folder takes the folder's descriptor
// and the bare name, so that a folder renamed or replaced by a link meanwhile cannot redirect it.

// folder "/" name, as they stand: nothing is added or removed besides the one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Opens the folder at path for reading, so that it can be listed and synced; -1 with errno set
// when it cannot be, or is no folder.
int OpenFolderToList(const std::string& path);

// Opens the folder at path to create, rename and remove names in: readable where it may be, for
// working in only where it may be entered and written but not read (a drop box).
int OpenFolderToWriteIn(const std::string& path);

// Writes all count bytes to fd, through interruptions and short writes; false with errno set on
// the first failure (EIO for a write that takes nothing).
bool WriteAll(int fd, const char* bytes, std::size_t count);

// The path under /proc that leads to whatever is open at fd, also a file without a name.
std::string DescriptorPath(int fd);

// A stream over the entries of the folder open at folderFd, with a position of its own; nullptr
// with errno set when it cannot be read. Closed with closedir: CFolderStream owns one.
DIR* OpenFolderStream(int folderFd);

// Makes the entries of the folder open at folderFd durable: the names created, renamed or
// removed in it survive a power cut. A folder open only as a path is made durable with its whole
// file system. False with the reason in error when it cannot be.
bool SyncFolder(int folderFd, std::error_code& error);

// Renames the entry from in the folder fromFd to to in the folder toFd, replacing an entry of
// that name unless replace is false; then a name that is taken fails with error EEXIST. Where the
// file system cannot rename without replacing, the name is looked at just before the rename,
// which leaves a moment in which a file arriving under it would be replaced. False with the
// reason in error on failure.
bool RenameEntry(int fromFd, const std::string& from, int toFd, const std::string& to, bool replace,
                 std::error_code& error);

// The generation of the inode open at fd, which tells it from a later file given the same inode
// number; false where the file system keeps none.
bool InodeGeneration(int fd, std::uintmax_t& generation);

// Whether two states describe one file: the same device and inode.
bool SameFile(const struct stat& a, const struct stat& b);

// Whether two times are the same to the nanosecond.
bool SameTime(const struct timespec& a, const struct timespec& b);

// Whether two states describe one file with the same size and modification time: as far as its
// state tells, the same content.
bool SameContent(const struct stat& a, const struct stat& b);

// Whether name in the folder, not followed should it be a link, is the file that status
// describes, as a file reached by another name or another mount is.
bool NameIsFile(int folderFd, const std::string& name, const struct stat& status);

// Opens the folder name in the folder parentFd (AT_FDCWD for a path) when it is private to this
// user: a real folder, not a link to one, that belongs to the effective user and grants nothing to
// its group or to others, since anyone who could change it could plant or swap files in it. It is
// looked at through the opened descriptor, so that what is looked at is what is used. When there
// is nothing of that name and make is true, it is made so (mode 0700); the folder above must
// exist. Otherwise a closed descriptor, and problem says why as the end of a sentence about the
// folder ("belongs to another user", "is open to other users (mode 0777)", "is a symbolic
// link"); it stays empty when make is false and there is nothing of that name.
CFileDescriptor OpenPrivateFolderAt(int parentFd, const std::string& name, bool make,
                                    std::string& problem);
