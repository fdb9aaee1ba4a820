/*
 * Runs the EditingTest cases as a Qt Test program.
 */
#include "EditingTest.h"

#include <QTest>

QTEST_MAIN(EditingTest)
