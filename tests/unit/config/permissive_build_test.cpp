// Linked with the compiled-in values of the test program that is built with
// the permissive grant: the build setting reaches the configuration.

#include "config/configuration_builder.h"

#include <gtest/gtest.h>

using namespace tallygrove;

TEST(PermissiveBuild, CompiledInGrantIsThePermissiveOne)
{
    EXPECT_EQ(compiled_in_grant_kind(), GrantKind::Permissive);
    auto built = build_app_configuration();
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto const& allowed = built.value().permissions.allowed_operations;
    EXPECT_EQ(allowed.size(), permissive_grant_operations.size());
    for (auto const name : permissive_grant_operations)
        EXPECT_TRUE(allowed.contains(name)) << name;
}
