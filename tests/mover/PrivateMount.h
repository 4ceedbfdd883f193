#pragma once

#include <string>

// A mount of the test's own, made in a mount namespace of the test process so that nothing
// outside sees it and it vanishes with the process at the latest; unmounted when the object
// goes away. Mounting needs root; where it is refused, Mounted() is false.
class PrivateMount {
public:
    // A tmpfs with these options ("size=1m", "nr_inodes=1") on the folder at.
    static PrivateMount Tmpfs(const std::string& at, const std::string& options);
    // The folder from made visible at the folder at as well.
    static PrivateMount Bind(const std::string& from, const std::string& at);

    PrivateMount(PrivateMount&& other) noexcept : m_at(std::move(other.m_at)) {
        other.m_at.clear();
    }
    ~PrivateMount();
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    bool Mounted() const { return !m_at.empty(); }

private:
    explicit PrivateMount(std::string at) : m_at(std::move(at)) {}
    std::string m_at;
};
