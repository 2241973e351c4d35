/* Built as C11 only to run the layout asserts of the contract header in C. */
#include "plugin-contract/velq_study_abi.h"

uint32_t velq_plugin_contract_version(void);
uint32_t velq_plugin_contract_version(void) {
    return VELQ_STUDY_ABI_VERSION;
}
