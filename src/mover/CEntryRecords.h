#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <string>

// The entries this program holds under private names for a moment: copies not yet given their
// final names, and sources parked to be deleted once their copies are durable. Each is recorded
// in a folder of the program's own by its device and inode, with the folder it lies in and its
// name. An entry left behind by a mover that was killed is removed by a later cycle only when a
// record proves it was put there by this program and nobody still holds it: an entry of like
// name that someone else made is never touched.
class CEntryRecords {
public:
    // $STATE_DIRECTORY/copies for a service that systemd gives a state folder, else
    // $XDG_STATE_HOME/sorvane/copies, else /var/lib/sorvane/copies for root and
    // ~/.local/state/sorvane/copies for other users.
    static std::string Folder();

    // Records that name in the folder open at folderFd is the entry that status describes.
    // Nonzero on success; an entry without a record is simply never removed by a sweep.
    static int Add(int folderFd, const std::string& name, const struct stat& status);

    // Forgets the entry that status describes.
    static void Remove(const struct stat& status);

    // Removes the recorded entries of the folders open at folderFds that nobody holds locked,
    // and forgets those that are gone.
    static void RemoveLeftovers(std::initializer_list<int> folderFds);
};
