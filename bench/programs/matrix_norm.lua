-- Spectral norm of the infinite matrix A(i,j) = 1/((i+j)(i+j+1)/2+i+1), N = 100
-- (i and j counted from 0; the tables are indexed from 1).

local function eval_a(i, j)
  return 1.0 / ((i + j - 2) * (i + j - 1) / 2 + i)
end

local function times_a(v, n)
  local av = {}
  for i = 1, n do
    local s = 0.0
    for j = 1, n do
      s = s + eval_a(i, j) * v[j]
    end
    av[i] = s
  end
  return av
end

local function times_at(v, n)
  local atv = {}
  for i = 1, n do
    local s = 0.0
    for j = 1, n do
      s = s + eval_a(j, i) * v[j]
    end
    atv[i] = s
  end
  return atv
end

local function times_ata(v, n)
  return times_at(times_a(v, n), n)
end

local function spectral_norm(n)
  local u = {}
  for i = 1, n do
    u[i] = 1.0
  end
  local v = u
  for step = 1, 10 do
    v = times_ata(u, n)
    u = times_ata(v, n)
  end
  local vbv, vv = 0.0, 0.0
  for i = 1, n do
    vbv = vbv + u[i] * v[i]
    vv = vv + v[i] * v[i]
  end
  return math.sqrt(vbv / vv)
end

print(string.format("%.9f", spectral_norm(100)))
