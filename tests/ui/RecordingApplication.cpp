/*
 * Records an error box's texts, icon, buttons and parent in `boxes` and returns without running
 * the box.
 */
#include "RecordingApplication.h"

namespace quorvanel::test {

RecordingApplication& RecordingApplication::instance()
{
    return *static_cast<RecordingApplication*>(QCoreApplication::instance());
}

void RecordingApplication::runErrorBox(QMessageBox& box)
{
    // The values must follow the order of ShownBox's members.
    boxes.push_back({box.windowTitle(), box.text(), box.informativeText(), box.accessibleDescription(), box.icon(),
                     box.standardButtons(), box.parentWidget()});
}

}  // namespace quorvanel::test
