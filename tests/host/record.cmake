# --record: recordings of headless runs read back and checked against the
# snapshots of the same runs. The programs' own runs join in once they are
# built.
add_executable(record_test ${CMAKE_CURRENT_SOURCE_DIR}/record_test.cpp)
target_compile_options(record_test PRIVATE ${LOADERS_WARNINGS})
target_link_libraries(record_test PRIVATE pc GTest::gtest_main)
foreach(program landscape memorial mkland)
  if(TARGET ${program})
    string(TOUPPER ${program} name)
    target_compile_definitions(record_test PRIVATE ${name}_PATH="$<TARGET_FILE:${program}>")
    add_dependencies(record_test ${program})
  endif()
endforeach()
gtest_discover_tests(record_test DISCOVERY_TIMEOUT 30)
