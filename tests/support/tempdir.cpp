#include "support/tempdir.h"
#include <gtest/gtest.h>

namespace vendrel::test {

// Records a test failure when the temporary directory could not be created.
TempDir::TempDir()
{
    EXPECT_TRUE(m_dir.isValid());
}

} // namespace vendrel::test
