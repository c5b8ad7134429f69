#pragma once
// The wait cursor for a scope (a database job the user waits for): it ends on every way out,
// exceptions included.

#include <QApplication>

namespace ui {

class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

} // namespace ui
