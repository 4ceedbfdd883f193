#pragma once

// Forgets the entries of a map whose value was not met since the last call, and clears the mark of
// those that were, so that what a cycle did not meet (moved, gone, changed) is not remembered.
template <class Map>
void ForgetUnmet(Map& entries) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.met) {
            it->second.met = false;
            ++it;
        } else {
            it = entries.erase(it);
        }
    }
}
