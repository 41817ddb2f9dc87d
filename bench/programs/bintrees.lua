-- Binary trees, N = 10: allocation and traversal of many short-lived trees.
-- A node is a pair {left, right}; a leaf is the empty table.

local function make_tree(depth)
  if depth == 0 then
    return {}
  end
  return {make_tree(depth - 1), make_tree(depth - 1)}
end

local function check_tree(tree)
  if #tree == 0 then
    return 1
  end
  return 1 + check_tree(tree[1]) + check_tree(tree[2])
end

local function run(max_depth)
  local min_depth = 4
  local stretch = max_depth + 1
  print(string.format("stretch tree of depth %d\t check: %d", stretch,
                      check_tree(make_tree(stretch))))
  local long_lived = make_tree(max_depth)
  local depth = min_depth
  while depth <= max_depth do
    local iterations = 2 ^ (max_depth - depth + min_depth)
    local check = 0
    for i = 1, iterations do
      check = check + check_tree(make_tree(depth))
    end
    print(string.format("%d\t trees of depth %d\t check: %d", iterations, depth, check))
    depth = depth + 2
  end
  print(string.format("long lived tree of depth %d\t check: %d", max_depth,
                      check_tree(long_lived)))
end

run(10)
