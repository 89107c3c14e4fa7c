"""Prints the unittest cases of one end-to-end file, a `Class.method` a line, so that ctest can
run each case as a test of its own. Read from the source alone: importing a test file would
start its imports (Selenium, the harness) at configure time."""
import ast
import sys

BASES = {"TestCase", "DisplayTestCase"}


def cases(path):
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}

    def base_names(node):
        return [b.attr if isinstance(b, ast.Attribute) else getattr(b, "id", "") for b in node.bases]

    def is_case(node):
        return any(name in BASES or (name in classes and is_case(classes[name]))
                   for name in base_names(node))

    def methods(node):
        own = [f.name for f in node.body
               if isinstance(f, ast.FunctionDef) and f.name.startswith("test")]
        inherited = [m for name in base_names(node) if name in classes
                     for m in methods(classes[name])]
        return inherited + [m for m in own if m not in inherited]

    for name, node in classes.items():
        if is_case(node):
            for method in methods(node):
                yield f"{name}.{method}"


if __name__ == "__main__":
    for case in cases(sys.argv[1]):
        print(case)
