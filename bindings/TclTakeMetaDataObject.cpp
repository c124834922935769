/*
 * Carries out the TakeMetaData methods on data_, the take's root tag. Each call matches the method
 * name and works on the tag tree through the meta data library. File and edit failures are pushed
 * on the message stack, and each of those branches ends with checkPendingErrors, which turns what
 * was pushed into the Tcl status. value and num_tag_instances only read, so they always answer
 * kOk.
 */
#include "bindings/TclTakeMetaDataObject.h"

#include <cstring>

#include "base/KtCheckedAllocation.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "defs/KhTakeMetaData.h"
#include "defs/KtMetaDataTag.h"
#include "shell/TclHandler.h"

namespace {

// Each entry is a method name and the number of words it takes after the object path, as read,
// save, value and num_tag_instances use argv[0] and set uses argv[0] and argv[1]; the null entry
// ends the table.
const char* const kTakeMetaDataMethods[] = {
    "read/1", "save/1", "set/2", "value/1", "num_tag_instances/1", nullptr,
};

}  // namespace

void TclTakeMetaDataObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kTakeMetaDataMethods, handleCommand, nullptr);
  // set reads its tag path and value whole and refuses a raw NUL byte itself.
  handler->interp()->setWordUse((KtStr(kClassName) + ":set").chars(), 1, 2);
}

int TclTakeMetaDataObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv,
                                     const char*) {
  TclInterp* interp = handler->interp();

  if (method == "read") {
    KtReadChecked(argv[0], [&] { KhLoadTakeMetaData(*data_, KtStr(argv[0])); });
    return interp->checkPendingErrors();
  }
  if (method == "save") {
    KhSaveTakeMetaData(*data_, KtStr(argv[0]));
    return interp->checkPendingErrors();
  }
  if (method == "set") {
    // A name the file cannot carry, and a raw NUL byte, which would cut a
    // word short, are refused before anything changes.
    size_t pathLength = TclInterp::wordLength(argv[0]);
    // memchr over the whole word length finds a NUL byte that reading argv[0] as a C string would
    // stop at, and the message quotes the whole word.
    if (memchr(argv[0], '\0', pathLength)) {
      KtPushErrorStr(KtStr("Invalid tag path '") + KtQuoteForMessage(TclInterp::wholeWord(argv[0])) +
                     "': a name holds a NUL byte.");
    } else if (KtMetaDataTag::checkPathNames(argv[0])) {
      if (memchr(argv[1], '\0', TclInterp::wordLength(argv[1])))
        KtPushErrorStr(KtStr("The value for tag '") + KtQuoteForMessage(argv[0]) +
                       "' holds a NUL byte, which the file cannot carry.");
      else
        data_->setValue(KtStr(argv[0]), KtStr(argv[1]));
    }
    return interp->checkPendingErrors();
  }
  if (method == "value") {
    const KtMetaDataTag* tag = data_->findTag(KtStr(argv[0]));
    // A missing tag is not an error: the result is emptied and kOk returned.
    if (!tag) {
      interp->resetResult();
    } else if (!tag->isBlock()) {
      interp->setResult(tag->value().chars());
    } else {
      // A block has no value of its own, so its children are written in the text form and that
      // text becomes the result.
      KtOSStream text;
      tag->write(text);
      interp->setResult(text.str());
    }
    return TclInterp::kOk;
  }
  if (method == "num_tag_instances") {
    // The count is formatted as unsigned decimal.
    interp->setResultF("%u", data_->numTagInstances(KtStr(argv[0])));
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
