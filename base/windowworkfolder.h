#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The working files of one window, apart from those of every other window
// started from the same place. The first window holds the shared working
// folder by a hidden lock file, ".marlune-window.lock"; a window started while another holds it gets a
// folder "window-PID-N" inside it, held the same way for as long as the
// window lives and removed at its end. Making one first removes the
// folders of windows that are no longer running (a crash, a kill), never
// those of a running window.
class WindowWorkFolder
{
public:
    explicit WindowWorkFolder(const QString &sharedDir);
    ~WindowWorkFolder();
    WindowWorkFolder(const WindowWorkFolder &) = delete;
    WindowWorkFolder &operator=(const WindowWorkFolder &) = delete;

    // The window's own folder, or the shared one when no folder of its own
    // could be made there.
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_shared = false;
};
