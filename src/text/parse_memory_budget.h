// SPDX-License-Identifier: Apache-2.0
// The memory manager of one parser and of the document it builds: while a parse runs, the
// bytes they hold are bounded, and an allocation past the parse's bound fails as an
// allocation failure does in Xerces-C (OutOfMemoryException), which ends the parse.
#pragma once

#include <cstddef>
#include <cstdint>

#include <xercesc/framework/MemoryManager.hpp>

namespace emrclient {

//   ParseMemoryBudget budget;               // must outlive the parser and its document
//   parser = createLSParser(..., &budget);
//   budget.Arm(ParseMemoryBudget::BoundFor(inputBytes));
//   parser->parse(...);                     // may throw OutOfMemoryException
//   budget.Disarm();
//
// What is bounded is the bytes held at once, not the bytes ever allocated: the parser
// allocates and frees a reader of about 100 KB for every entity reference it expands, which
// adds up to gigabytes for texts that hold little.
class ParseMemoryBudget final : public xercesc::MemoryManager {
  public:
    // The bound of a parse of inputBytes bytes (settings::kParseMemory*).
    static std::size_t BoundFor(std::uint32_t inputBytes);

    // From now on an allocation that would take the bytes held past limitBytes fails, and so
    // does every later one until Disarm.
    void Arm(std::size_t limitBytes);
    // Allocations are no longer bounded: the document goes on allocating as its reader walks
    // and changes it, in proportion to what the parse built.
    void Disarm() { armed_ = false; }
    // Whether an allocation failed for the bound since the last Arm.
    bool exceeded() const { return exceeded_; }
    // Bytes held now by what allocates through this manager.
    std::size_t heldBytes() const { return held_; }

    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;
    // Exceptions outlive the parser that throws them (they pass to the parser's caller after
    // the parser is released), so their messages come from Xerces-C's own manager.
    xercesc::MemoryManager* getExceptionMemoryManager() override;

  private:
    bool armed_ = false;
    bool exceeded_ = false;
    std::size_t limit_ = 0;
    // Bytes held by the parser and its document, armed or not.
    std::size_t held_ = 0;
};

}  // namespace emrclient
