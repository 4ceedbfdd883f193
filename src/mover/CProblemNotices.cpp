#include "mover/CProblemNotices.h"

#include "mover/ForgetUnmet.h"

EventNotice CProblemNotices::Tell(const std::string& subject, const std::string& text) {
    auto [told, first] = m_told.try_emplace(subject, Told{text});
    told->second.met = true;
    if (first) return EventNotice::kNew;
    if (told->second.text == text) return EventNotice::kLasting;
    told->second.text = text;
    return EventNotice::kNew;
}

bool CProblemNotices::Clear(const std::string& subject) {
    return m_told.erase(subject) > 0;
}

void CProblemNotices::EndCycle() {
    ForgetUnmet(m_told);
}
