// SPDX-License-Identifier: MIT
// Compiled with the consumer: a consumer that asks for a C++ standard is
// compiled as that standard, whatever the library asks of its users. The
// library needs C++17 alone, so a C++17 consumer stays at C++17 and its other
// sources prove that the headers compile there.

#if defined(TREE_CONSUMER_CPLUSPLUS) && __cplusplus != TREE_CONSUMER_CPLUSPLUS
#error "the consumer is not compiled as the C++ standard it asked for"
#endif
