#pragma once

#include <QObject>
#include <QSet>

#include <functional>

class QWidget;

// Makes a widget a drop target for files from the desktop: the first local
// file of the drop goes to the action, after the drop has finished. Drops
// over one of the blockers (controls that take no drops) are refused even
// though they would reach the target through its children.
class DropRouter : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(const QString &path)>;

    static void install(QWidget *target, Action action, const QSet<const QWidget *> *blockers = nullptr);
    // While the target's window has this property true (its busy state),
    // every drop is refused and nothing is loaded.
    static constexpr const char *RefusedProperty = "dropsRefused";
    static bool refusing(const QWidget *target);
    // The first local file of the dropped data, or "".
    static QString firstFile(const class QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DropRouter(QWidget *target, Action action, const QSet<const QWidget *> *blockers);
    bool blockedAt(const QPoint &pos) const;

    QWidget *m_target;
    Action m_action;
    const QSet<const QWidget *> *m_blockers;
};
