// Source dependency list ("-M") and include hierarchy tree ("-filetree") of
// the main text list.
#pragma once

struct IncludeNode;

void src_write_dependency_list();
void src_write_include_tree();
// Lines of one level of the include tree and, recursively, of those below.
void src_write_include_tree_nodes(IncludeNode *node);
