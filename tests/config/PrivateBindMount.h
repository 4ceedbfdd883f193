#pragma once

#include <string>

// A folder made visible at a second place by a bind mount in a mount namespace of the test
// process, so that nothing outside sees it; unmounted when the object goes away. Mounting needs
// root; where it is refused, Mounted() is false.
class PrivateBindMount {
public:
    PrivateBindMount(const std::string& from, const std::string& at);
    ~PrivateBindMount();
    PrivateBindMount(const PrivateBindMount&) = delete;
    PrivateBindMount& operator=(const PrivateBindMount&) = delete;

    bool Mounted() const { return !m_strAt.empty(); }

private:
    std::string m_strAt;
};
