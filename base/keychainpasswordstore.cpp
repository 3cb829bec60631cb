#include "base/keychainpasswordstore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Marlune");

struct Outcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Starts job and waits for it at most timeoutMs. The job deletes itself
// when it ends, also after this has stopped waiting for it.
Outcome run(QKeychain::Job *job, const QString &key, int timeoutMs)
{
    Outcome outcome;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        outcome.finished = true;
        outcome.error = done->error();
        if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome.text = reading->textData();
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);

    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
    timer.start(timeoutMs);
    // The user's clicks wait: the caller is in the middle of a handler.
    if (!outcome.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(QString key, int timeoutMs)
    : m_key(std::move(key)), m_timeoutMs(timeoutMs)
{
}

bool KeychainPasswordStore::write(const QString &password)
{
    if (m_unavailable)
        return false;
    Outcome outcome;
    if (password.isEmpty()) {
        // A stale entry would come back on the next read.
        outcome = run(new QKeychain::DeletePasswordJob(kService), m_key, m_timeoutMs);
        if (outcome.error == QKeychain::EntryNotFound)
            outcome.error = QKeychain::NoError;
    } else {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setTextData(password);
        outcome = run(job, m_key, m_timeoutMs);
    }
    if (!outcome.finished || outcome.error == QKeychain::NoBackendAvailable)
        m_unavailable = true;
    return outcome.finished && outcome.error == QKeychain::NoError;
}

std::optional<QString> KeychainPasswordStore::read()
{
    if (m_unavailable)
        return std::nullopt;
    const Outcome outcome = run(new QKeychain::ReadPasswordJob(kService), m_key, m_timeoutMs);
    if (!outcome.finished || outcome.error == QKeychain::NoBackendAvailable)
        m_unavailable = true;
    if (!outcome.finished)
        return std::nullopt;
    if (outcome.error == QKeychain::NoError)
        return outcome.text;
    if (outcome.error == QKeychain::EntryNotFound)
        return QString();
    return std::nullopt;
}
