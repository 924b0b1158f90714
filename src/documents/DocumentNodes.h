#pragma once
// How the document screens read their tree's nodes: "?" ReportRef (then "!" HRef inside a
// folder) for a document, "!" HRef for a folder.
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"

// The record key of a node: the number after its first character ("?12!3" gives 12).
inline qint32 NodeNumber(const ctl::TreeNode* node)
{
    return node ? LeadingNumber(node->key().mid(1)) : 0;
}

inline bool IsDocumentNode(const ctl::TreeNode* node)
{
    return node && node->key().startsWith(QLatin1Char('?'));
}
