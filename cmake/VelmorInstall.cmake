# Install rules: the two programs and the three user scripts (when the programs are built), the
# static library with its headers under include/velmor/ (folders kept, so that
# "assembly/AceFile.h" is found there), the CMake package velmor::velmor and the pkg-config file
# velmor.pc. Both package files find the installation from where they lie, so a tree installed
# with `cmake --install --prefix P` can be moved.
include(CMakePackageConfigHelpers)

set(VELMOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velmor)

# The scripts that users call go beside the programs, with the programs' prefix to their names;
# the slices script finds the merge script beside itself under either name.
if(TARGET velmor-readpick AND TARGET velmor-oligotally)
    install(TARGETS velmor-readpick velmor-oligotally RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    foreach(script make-index oligotally-slices oligotally-merge)
        install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/${script}.sh
                DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME velmor-${script}.sh)
    endforeach()
endif()
install(TARGETS velmor EXPORT velmorTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/foundation ${PROJECT_SOURCE_DIR}/assembly
                  ${PROJECT_SOURCE_DIR}/overlap
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velmor
        FILES_MATCHING PATTERN "*.h"
        PATTERN tests EXCLUDE)

install(EXPORT velmorTargets NAMESPACE velmor:: DESTINATION ${VELMOR_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/velmorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/velmorConfig.cmake
                              INSTALL_DESTINATION ${VELMOR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velmorConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velmorConfig.cmake
              ${PROJECT_BINARY_DIR}/velmorConfigVersion.cmake
        DESTINATION ${VELMOR_CMAKE_DIR})

# velmor.pc names its prefix relative to its own folder (${pcfiledir}).
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
    set(VELMOR_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(VELMOR_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
    set(VELMOR_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR}/velmor)
else()
    file(RELATIVE_PATH VELMOR_PC_UP /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
    string(REGEX REPLACE "/$" "" VELMOR_PC_UP ${VELMOR_PC_UP})
    set(VELMOR_PC_PREFIX "\${pcfiledir}/${VELMOR_PC_UP}")
    set(VELMOR_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(VELMOR_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/velmor")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/velmor.pc.in ${PROJECT_BINARY_DIR}/velmor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velmor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
