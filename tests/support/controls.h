#pragma once

#include <QLatin1String>
#include <QObject>
#include <gtest/gtest.h>

namespace zelkora::test {

// The control of `window` named `name` (its objectName), of kind T. A missing one fails the test
// case where it was looked for and gives null.
template <typename T>
T* child(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no " << T::staticMetaObject.className() << " named " << name
                              << " in " << qPrintable(window.objectName());
    return found;
}

} // namespace zelkora::test
