#pragma once
#include <QObject>
#include <moc_thing.h>  // found only through the search path

// A class whose interface moc finds only in another header.
class MocImpl : public QObject, public IMocThing {
    Q_OBJECT
    Q_INTERFACES(IMocThing)
};
