/*
 * Tells a new problem from a lasting one by remembering the text last told for each subject.
 */
#include "mover/CProblemNotices.h"

#include "mover/ForgetUnmet.h"

EventNotice CProblemNotices::Tell(std::string_view subject, const std::string& text) {
    auto [told, first] = m_told.try_emplace(std::string(subject), Told{text});
    told->second.met = true;
    if (first) return EventNotice::kNew;
    // Only the latest text is kept, so texts going A, B, A are new each time.
    if (told->second.text == text) return EventNotice::kLasting;
    told->second.text = text;
    return EventNotice::kNew;
}

bool CProblemNotices::Clear(std::string_view subject) {
    const auto told = m_told.find(subject);
    if (told == m_told.end()) return false;
    m_told.erase(told);
    return true;
}

void CProblemNotices::EndCycle() {
    ForgetUnmet(m_told);
}
