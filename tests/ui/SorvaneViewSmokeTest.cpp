/*
 * Checks that a view registers with its document when constructed and unregisters when destroyed.
 */
#include <gtest/gtest.h>

#include "app/CSorvaneDoc.h"
#include "ui/CSorvaneView.h"

TEST(SorvaneView, AttachesToItsDocument) {
    CSorvaneDoc document;
    {
        CSorvaneView view(document);
        EXPECT_EQ(document.GetView(), &view);
    }
    EXPECT_EQ(document.GetView(), nullptr);
}
