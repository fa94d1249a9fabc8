# The simulated device and other test fixtures, shared by the test and benchmark targets.
# Included by every directory that needs it; the first inclusion defines the target.
if(NOT TARGET kiv_test_support)
  add_library(kiv_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/device_frames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/discovery_responder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/example_history.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ie_block_bytes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run_with_address.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simulated_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simulated_history.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simulated_stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tesmar_program.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfer_responders.cpp)
  target_include_directories(kiv_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(kiv_test_support PRIVATE ${KIV_WARNINGS})
  target_link_libraries(kiv_test_support PUBLIC Threads::Threads)

  # A host program run against a simulated device (CI runs the example host with it).
  add_executable(kiv_simulated_device_host ${CMAKE_CURRENT_LIST_DIR}/simulated_device_host.cpp)
  target_compile_options(kiv_simulated_device_host PRIVATE ${KIV_WARNINGS})
  target_link_libraries(kiv_simulated_device_host PRIVATE kiv_test_support)
  set_target_properties(kiv_simulated_device_host PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/support)
endif()
