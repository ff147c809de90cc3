// The sign-off history is asked of the application server in requests of a
// bounded size, and the answers of a run's requests are joined into the one
// answer the voucher pages read.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Variant.h"

// The largest request the application server reads: it refuses one of more
// forms, or of more bytes, as a whole.
constexpr int kSignOffFormsPerRequest = 20000;
constexpr std::size_t kSignOffBytesPerRequest = static_cast<std::size_t>(kSignOffFormsPerRequest) * 400;

// The request texts that ask for Forms (each one voucher's " <Form .../> "
// line), in order: "<FormSet> " + forms + "</FormSet> ", as many forms in
// each as MaxForms and MaxBytes allow (a form too long for MaxBytes on its
// own goes alone). A form already sent in an earlier request is not sent
// again, as the server answers each form of one request once. No forms:
// one request without forms.
std::vector<AnsiString> SignOffRequestTexts(const std::vector<AnsiString>& Forms, int MaxForms, std::size_t MaxBytes);

// The list answers of the requests as one: [count, entries of the first
// answer, entries of the second, ...]. A single answer is kept as it is; an
// answer that is not a list adds nothing.
Variant JoinSignOffLists(std::vector<Variant> Answers);

// The text answers ("<FormSet>forms</FormSet>") as one "<FormSet>" + the
// forms of each in order + "</FormSet>". A single answer is kept as it is,
// an empty one adds nothing, and one without the FormSet element adds its
// whole text, so that the joined answer cannot be read either.
AnsiString JoinSignOffTexts(const std::vector<AnsiString>& Answers);
