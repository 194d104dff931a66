# SPDX-License-Identifier: Apache-2.0
if(EMRCLIENT_SANITIZE)
    add_compile_options(-fsanitize=${EMRCLIENT_SANITIZE} -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${EMRCLIENT_SANITIZE})
endif()
