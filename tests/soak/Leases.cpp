/*
 * Finds out whether a process started like the movers can lease a file that belongs to the test
 * user. The same probe runs twice on that file, behind the prefix and without it. The first answer
 * alone decides the finding; the second only tells whether the dropped capability or something
 * else is the reason for a refusal.
 */
#include "Leases.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// The probe's exit status: 0 granted, 1 refused with EACCES, anything else a failure.
struct ProbeAnswer {
    int status = -1;
    std::string text;
};

ProbeAnswer RunProbe(const std::vector<std::string>& command) {
    ChildProcess probe(command);
    const int status = probe.Wait();
    // A probe ended by a signal has no exit status; -1 keeps it from passing for granted (0) or
    // refused (1).
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            probe.Lines().empty() ? probe.Errors() : probe.Lines().front()};
}

}  // namespace

std::vector<std::string> WithoutLeaseCapability() {
    return {"/usr/bin/setpriv", "--inh-caps=-lease", "--bounding-set=-lease", "--"};
}

LeaseFinding ProbeLeases(const TestUser& user, const std::string& folder,
                         const std::vector<std::string>& prefix, const std::string& probe) {
    const std::string file = folder + "/lease-probe";
    // The file must belong to the user: an owner may lease its own file without CAP_LEASE, which
    // would make the probe's answer meaningless.
    if (user.Run([&] {
            WriteFile(file, "probe");
            return FileExists(file) ? 0 : 1;
        }) != 0)
        return {false, user.Name() + " cannot make a file in " + folder};
    std::vector<std::string> restricted = prefix;
    restricted.insert(restricted.end(), {probe, file});
    const ProbeAnswer withoutLease = RunProbe(restricted), asDriver = RunProbe({probe, file});
    unlink(file.c_str());
    const std::string answers =
        "started as the movers: " + withoutLease.text + "; as the driver: " + asDriver.text;
    if (withoutLease.status == 0)
        return {false, "a mover may lease a file of " + user.Name() + " (" + answers +
                           "): nothing would rest on the settle time"};
    // Status 2 or -1 says nothing about leases, so refused stays false and the text carries both
    // answers.
    if (withoutLease.status != 1) return {false, "the probe failed (" + answers + ")"};
    if (asDriver.status == 0)
        return {true, "no lease on a file of " + user.Name() + " without CAP_LEASE (" + answers +
                          "): the movers' dropped capability leaves it to the settle time"};
    return {true, "no lease on a file of " + user.Name() + " even with CAP_LEASE (" + answers +
                      "): the file system or the kernel grants none"};
}
