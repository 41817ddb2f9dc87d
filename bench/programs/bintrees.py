# Binary trees, N = 10: allocation and traversal of many short-lived trees.
# A node is a pair (left, right); a leaf is the empty pair.

def make_tree(depth):
    if depth == 0:
        return ()
    return (make_tree(depth - 1), make_tree(depth - 1))


def check_tree(tree):
    if len(tree) == 0:
        return 1
    return 1 + check_tree(tree[0]) + check_tree(tree[1])


def run(max_depth):
    min_depth = 4
    stretch = max_depth + 1
    print("stretch tree of depth %d\t check: %d" % (stretch, check_tree(make_tree(stretch))))
    long_lived = make_tree(max_depth)
    depth = min_depth
    while depth <= max_depth:
        iterations = 1 << (max_depth - depth + min_depth)
        check = 0
        for i in range(1, iterations + 1):
            check += check_tree(make_tree(depth))
        print("%d\t trees of depth %d\t check: %d" % (iterations, depth, check))
        depth += 2
    print("long lived tree of depth %d\t check: %d" % (max_depth, check_tree(long_lived)))


run(10)
