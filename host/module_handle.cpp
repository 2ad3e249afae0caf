// The converter module held by a host: loaded by file name, unloaded with its handle.
#include "planex_host.h"

#include "platform/modules.h"

namespace planex_host {

ModuleHandle::ModuleHandle(const std::string &file) { module_ = platform::module_load(file, &error_); }

ModuleHandle::~ModuleHandle() {
    if (module_) platform::module_unload(module_);
}

ModuleHandle::ModuleHandle(ModuleHandle &&other) noexcept : module_(other.module_), error_(std::move(other.error_)) {
    other.module_ = nullptr;
}

ModuleHandle &ModuleHandle::operator=(ModuleHandle &&other) noexcept {
    if (this != &other) {
        if (module_) platform::module_unload(module_);
        module_ = other.module_;
        error_ = std::move(other.error_);
        other.module_ = nullptr;
    }
    return *this;
}

void *ModuleHandle::symbol(const char *name) const {
    return module_ ? platform::module_symbol(module_, name) : nullptr;
}

}  // namespace planex_host
