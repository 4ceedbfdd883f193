#include "mover/CScanCycle.h"

#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "mover/CDirectorySearch.h"
#include "mover/MoveFileDurably.h"
#include "mover/RemoveStaleTempFiles.h"
#include "platform/PathExists.h"
#include "platform/SyncFolder.h"

int CScanCycle::Run() {
    const std::string source = m_settings.GetSourcePath();
    const std::string destination = m_settings.GetDestinationPath();
    const int scanTime = static_cast<int>(m_settings.GetScanTime());
    if (!PathExists(source)) {
        m_reporter.ReportWarning(
            "The source path \"%s\" is not accessible! I will try again in %d seconds.",
            source.c_str(), scanTime);
        return 0;
    }
    if (!PathExists(destination)) {
        m_reporter.ReportWarning(
            "The destination path \"%s\" is not accessible! I will try again in %d seconds.",
            destination.c_str(), scanTime);
        return 0;
    }
    // Copies cut short by a mover that was killed would otherwise stay for good.
    RemoveStaleTempFiles(destination);
    const std::string wildcard = m_settings.GetWildCard();
    m_reporter.ReportInformation("Looking for \"%s\" in \"%s\"", wildcard.c_str(), source.c_str());

    int count = 0;
    CDirectorySearch search;
    int more = search.FindFile(source, wildcard);
    while (more) {
        more = search.FindNextFile();
        if (search.IsDirectory()) continue;
        const std::string& name = search.GetFileName();
        m_reporter.ReportInformation("Attempting to move file \"%s\" to \"%s\"", name.c_str(),
                                     destination.c_str());
        if (MoveOneFile(name)) {
            m_reporter.ReportInformation("Successfully moved file \"%s\" to \"%s\"", name.c_str(),
                                         destination.c_str());
            ++count;
        } else {
            m_reporter.ReportWarning(
                "Failed to move file \"%s\" to destination path \"%s\". Will try again in %d "
                "second(s)",
                name.c_str(), destination.c_str(), scanTime);
        }
    }
    search.Close();
    // The renames of this cycle become durable together, before the count tells of them.
    if (count > 0) {
        SyncFolder(source);
        SyncFolder(destination);
    }
    m_reporter.ReportInformation("%d file(s) moved", count);
    return 0;
}

int CScanCycle::MoveOneFile(const std::string& name) {
    return MoveFileDurably(m_settings.GetSourcePath(), m_settings.GetDestinationPath(), name);
}
