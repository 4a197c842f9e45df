#pragma once
#include <QObject>

// A class moc needs nothing else for.
class MocPlain : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)

public:
    QString text() const { return text_; }

signals:
    void changed(int value);

public slots:
    void set(int value) { emit changed(value); }

private:
    QString text_;
};
