#include "events/CCyclicLog.h"

// Placeholder until the ring is written: an inactive log.
CCyclicLog::CCyclicLog(const std::string&, const std::string&, int, int, int) {}

CCyclicLog::~CCyclicLog() { Close(); }

int CCyclicLog::Write(const char*, ...) { return 1; }

void CCyclicLog::Close() {}
