/*
 * Declares a pure interface that does not derive from QObject and gives it a Qt interface id.
 */
#pragma once
#include <QObject>

class IMocThing {
public:
    virtual ~IMocThing() = default;
};
Q_DECLARE_INTERFACE(IMocThing, "qwt.test.thing")
