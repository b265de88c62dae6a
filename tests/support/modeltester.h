#pragma once
// Every model a test feeds is checked by Qt's model tester while the test runs: a broken
// reset, a wrong row count or an invalid index fails the test where it happens.
#include <QAbstractItemModelTester>
#include <memory>

namespace support {

inline std::unique_ptr<QAbstractItemModelTester> testModel(QAbstractItemModel *model) {
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

} // namespace support
