/*
 * Routes desktop file drops to an action. An event filter on the target widget accepts drags that
 * carry a local file over unblocked places. On a drop it queues the action with the file's path,
 * to run after the drop has been handled. Refusal is checked when the drop lands and again just
 * before the action runs.
 */
#include "ui/droprouter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

// Parented to the target, so the filter is deleted along with it.
DropRouter::DropRouter(QWidget *target, Action action, const QSet<const QWidget *> *blockers)
    : QObject(target)
    , m_target(target)
    , m_action(std::move(action))
    , m_blockers(blockers)
{
}

void DropRouter::install(QWidget *target, Action action, const QSet<const QWidget *> *blockers)
{
    target->setAcceptDrops(true);
    target->installEventFilter(new DropRouter(target, std::move(action), blockers));
}

QString DropRouter::firstFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

bool DropRouter::refusing(const QWidget *target)
{
    return target && target->window()->property(RefusedProperty).toBool();
}

bool DropRouter::blockedAt(const QPoint &pos) const
{
    if (refusing(m_target))
        return true;
    if (!m_blockers)
        return false;
    // Walks up from the child under the point to the target, and a blocker anywhere on that chain
    // refuses the drop. Over the target itself childAt gives nullptr, so nothing is checked.
    for (const QWidget *w = m_target->childAt(pos); w && w != m_target; w = w->parentWidget())
        if (m_blockers->contains(w))
            return true;
    return false;
}

bool DropRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (!firstFile(drag->mimeData()).isEmpty() && !blockedAt(drag->position().toPoint()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Drag events are consumed either way, so the target's own handlers never see them.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = firstFile(drop->mimeData());
        if (path.isEmpty() || blockedAt(drop->position().toPoint())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Load once the drag has ended: the loaders may show message boxes.
        QPointer<QWidget> target(m_target);
        Action action = m_action;
        // The timer is bound to the target, so it is discarded if the target is deleted first. The
        // action and the path are captured as copies.
        QTimer::singleShot(0, m_target, [target, action, path] {
            // The window may have become busy since the drop.
            if (!target || refusing(target))
                return;
            try {
                action(path);
            } catch (...) {
                // A drop never reports anything.
            }
        });
        return true;
    }
    default:
        return false;
    }
}
