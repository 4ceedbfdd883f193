#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "app/Autostart.h"

namespace {

// Sets an environment variable for the test's length, or unsets it with nullptr.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old, m_bHadOld = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_bHadOld)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_bHadOld = false;
};

}  // namespace

TEST(Autostart, EntryPathFollowsXdgConfigHome) {
    const struct {
        const char* configHome;
        const char* home;
        const char* configuration;
        std::string expected;
    } cases[] = {
        {"/cfg", "/home/u", "/etc/sorvane/job.ini", "/cfg/autostart/sorvane-job.desktop"},
        {nullptr, "/home/u", "/x/job.ini", "/home/u/.config/autostart/sorvane-job.desktop"},
        {"relative", "/home/u", "/x/job.ini", "/home/u/.config/autostart/sorvane-job.desktop"},
        {"/cfg", "/home/u", "/x/scans.conf", "/cfg/autostart/sorvane-scans.conf.desktop"},
        {"/cfg", "/home/u", "/x/.ini", "/cfg/autostart/sorvane-.ini.desktop"},
        {nullptr, nullptr, "/x/job.ini", ""},
    };
    for (const auto& c : cases) {
        ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(GetAutostartEntryPath(c.configuration), c.expected) << c.configuration;
    }
}

TEST(Autostart, ExecLineQuotesEachArgument) {
    const struct {
        const char* configuration;
        const char* exec;
    } cases[] = {
        {"/srv/job.ini", R"(Exec="/usr/bin/sorvane" "/srv/job.ini")"},
        {"/srv/my jobs/a.ini", R"(Exec="/usr/bin/sorvane" "/srv/my jobs/a.ini")"},
        {"/srv/100%/a.ini", R"(Exec="/usr/bin/sorvane" "/srv/100%%/a.ini")"},
        {R"(/srv/"q"/a.ini)", R"(Exec="/usr/bin/sorvane" "/srv/\\"q\\"/a.ini")"},
        {"/srv/$HOME`x`/a.ini", R"(Exec="/usr/bin/sorvane" "/srv/\\$HOME\\`x\\`/a.ini")"},
        {R"(/srv/back\slash.ini)", R"(Exec="/usr/bin/sorvane" "/srv/back\\\\slash.ini")"},
    };
    for (const auto& c : cases) {
        const std::string entry = MakeAutostartEntry("/usr/bin/sorvane", c.configuration);
        EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos)
            << c.configuration << "\n"
            << entry;
        EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    }
}
